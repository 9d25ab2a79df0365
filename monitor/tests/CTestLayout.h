#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QXmlStreamWriter;

// A published layout (layout.xml) as the tests write it: one project of
// zones and device rows.  A row names what tells it apart and takes the
// values most test sites share for the rest; attributes come out in the
// designer's order and only those a row sets among the optional ones.
class CTestLayout
{
public:
    class Device
    {
    public:
        // Device code, loop and address (onecode) of a fire detector of
        // controller 1 (controller type 250), 20 by 20 at the origin, image 1.
        Device(const QString &number, int loop, int address);

        Device &controller(int id);
        // deviceTypeid, and devicetypename when a name is given.
        Device &type(int id, const QString &name = QString());
        Device &at(int left, int top, int size = 20);
        Device &image(int id);
        Device &controllerType(int type);
        // The "type" attribute: 1 for a device drawn as a panel, 0 otherwise.
        Device &panelType(int type);
        Device &zoneNumber(const QString &number);
        Device &mark(const QString &text);

    private:
        friend class CTestLayout;

        QString m_number;
        int m_loop;
        int m_address;
        int m_controller = 1;
        int m_type = 5;
        QString m_typeName;
        int m_left = 0;
        int m_top = 0;
        int m_size = 20;
        int m_image = 1;
        int m_controllerType = 250;
        std::optional<int> m_panelType;
        QString m_zoneNumber;
        QString m_mark;
    };

    explicit CTestLayout(const QString &project, int width = 800, int height = 600);

    CTestLayout &backPicture(const QString &file);
    // Starts a zone; the devices that follow are placed in it.
    CTestLayout &zone(const QString &name, const QString &picture = QString());
    CTestLayout &device(const Device &row);

    QByteArray xml() const;

private:
    static void writeDevice(QXmlStreamWriter &xml, const Device &row);

    struct Zone
    {
        QString name;
        QString picture;
        QList<Device> devices;
    };

    QString m_project;
    int m_width;
    int m_height;
    QString m_backPicture;
    QList<Zone> m_zones;
};
