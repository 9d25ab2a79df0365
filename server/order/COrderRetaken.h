#pragma once

#include <QStringList>
#include <QVariant>

// A message kept as history that a proven restart of the count makes
// one of the new count's: news, or a reset older than states taken in
// the new count, which still ends those older than itself.
struct COrderRetaken
{
    QVariant payload;
    qint64 place = 0;
    bool news = true;
    QStringList ends;
    // Taken as news before the proof and shown already: only its place
    // moves into the new count (the log gets its row there).
    bool shown = false;
    // No restart: a doubt settled by the new count's own message showed
    // the state the old count's, which this message ends.
    bool settles = false;
};
