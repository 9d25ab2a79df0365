#pragma once

#include <QPointer>
#include <QString>
#include <QUndoCommand>

class CDevice;
#include "CItemView.h"

// A free text's colour, font or wording changed.  Made after the edit and
// pushed onto the owner's stack at once; the push's own redo does nothing.
// The text is found again by its key, so a text deleted since is skipped.
class CCommandSetColor : public QUndoCommand
{
public:
    // Colours as 0xRRGGBB, fonts in QFont::toString form.  With applyText
    // the text item shows the new wording at once.
    CCommandSetColor(CDevice *record, int oldColor, int newColor, const QString &oldFont, const QString &newFont,
                     const QString &oldText, const QString &newText, bool applyText);

    void undo() override;
    void redo() override;

private:
    void apply(int color, const QString &font, const QString &text);

    bool m_bFirstRedo = true;
    int m_nOldColor;
    int m_nNewColor;
    QString m_strOldFont;
    QString m_strNewFont;
    QString m_strKey;
    QPointer<CItemView> m_pItemView;
    QString m_strOldText;
    QString m_strNewText;
};
