#pragma once

#include <QString>
#include <QStringList>

// The option texts of the device property columns and how the two option
// words of a device read as texts, for both controller series.
class CDeviceOptionTexts
{
public:
    // The lists and column titles that a device type offers; a list that the
    // type leaves alone is marked as not used, titles only when setsTitles.
    struct Options
    {
        QStringList lists[3];
        bool usesList[3] = {false, false, false};
        QString titles[3];
        bool setsTitles = false;
    };

    static Options optionsFor(int projectType, const QString &deviceType);
    static QStringList panelOutputModes();
    static QStringList panelLineChecks();
    // The option texts of a device joined by "&"; "&&" when the words have none.
    static QString deviceText(int projectType, const QString &deviceType, int config3,
                              int config4);
    static QString panelText(int config3, int config4);
    static QStringList typesWithOptions(int projectType);

    // The option group of a three-digit KorSeries device type code.
    enum KorGroup { NoGroup, DetectorGroup, OutputGroup, ContactGroup, InputOutputGroup,
                    SounderGroup, PermissionGroup };
    static KorGroup korGroup(const QString &deviceType);

private:
    static QString orvxText(const Options &options, int deviceType, int config3);
    static QString korText(KorGroup group, const Options &options, int config3, int config4);
};
