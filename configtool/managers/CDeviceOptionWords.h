#pragma once

#include <QString>
#include <QStringList>

// The two option words (config3, config4) a controller stores for a loop
// device, made from the texts of the three property columns, and the texts a
// device type starts with.  No state: every call stands alone.
class CDeviceOptionWords
{
public:
    struct Encoding
    {
        // Two decimal texts (config3, config4); empty for a type without
        // option words; one "0" for an unrecognised Orvx heat detector choice.
        QStringList words;
        // False when a used column holds a text of none of its options.
        bool known = true;
    };

    static Encoding encode(int controllerType, int deviceType, const QString &text5,
                           const QString &text6, const QString &text7);
    // The input code and output index of an input/output device.
    static QStringList encodeIoModes(const QString &inputMode, const QString &outputMode,
                                     bool *known = nullptr);
    // The texts of columns 5 to 7 a row takes when it changes to the type;
    // every controller type but 240 counts as 250 here.
    static QStringList typeDefaults(int controllerType, int deviceType);
    // The number the first three characters of a device-type text give; 0
    // when they are not a number.
    static int typeCode(const QString &deviceTypeText);
};
