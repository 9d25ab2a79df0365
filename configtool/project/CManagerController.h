#pragma once

#include <QObject>
#include <QString>

class QProject;

// The controller object of one controller row of the open project.  The
// project creates one per ControllerInfo row and fills the row's values; the
// definition managers build their behaviour on it.
class CManagerController : public QObject
{
    Q_OBJECT

public:
    explicit CManagerController(QObject *parent = nullptr);

    void setProject(QProject *project) { m_pProject = project; }
    QProject *project() const { return m_pProject; }

    void setControllerCode(const QString &code) { m_strControllerCode = code; }
    QString controllerCode() const { return m_strControllerCode; }
    void setControllerName(const QString &name) { m_strControllerName = name; }
    QString controllerName() const { return m_strControllerName; }
    // The model name, the key of the controller's type record.
    void setDescription(const QString &description) { m_strDescription = description; }
    QString description() const { return m_strDescription; }
    void setControllerId(int controllerId) { m_nControllerId = controllerId; }
    int controllerId() const { return m_nControllerId; }
    // The copy of the name that a rename replaces and the controller list shows.
    void setDisplayName(const QString &name) { m_strDisplayName = name; }
    QString displayName() const { return m_strDisplayName; }

private:
    QProject *m_pProject = nullptr;
    QString m_strControllerCode;
    QString m_strControllerName;
    QString m_strDescription;
    int m_nControllerId = 0;
    QString m_strDisplayName;
};
