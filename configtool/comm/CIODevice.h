#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>

// Contract of every controller link: records and job commands come in through
// receiveData/receiveEvent, reports go back through the four signals.  Every
// member is virtual so a connection made by signature on a CIODevice pointer
// reaches the link's own override.
class CIODevice : public QObject
{
    Q_OBJECT

public:
    explicit CIODevice(QObject *parent = nullptr);
    ~CIODevice() override;

    virtual bool open(const QString &name);
    virtual bool isOpen();
    virtual bool isReady();
    virtual void sendDownLoad();
    virtual void sendQuery();

signals:
    void sendEvent(QVariant event);
    void sendData(QVariant device);
    void sendRecordInfo(QStringList records);
    void sendDirtyValue(QVariant event);

public slots:
    virtual void receiveData(QVariant device);
    virtual void receiveEvent(QVariant event);
    virtual void readyRead();
    virtual void timerUpDate();
    virtual void timerFileUpDate();
    virtual void readyReadFile();
    virtual void FileDataReceived();
    virtual void hasnotconnected();
    virtual void erro();
    virtual void timeOut();
    virtual void Canceled();
};
