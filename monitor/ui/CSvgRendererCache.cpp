/*
 * Keeps one parsed renderer per file name, made at the first request and returned again
 * afterwards.
 */
#include "CSvgRendererCache.h"

#include <QHash>
#include <QSvgRenderer>

QSvgRenderer *CSvgRendererCache::renderer(const QString &fileName)
{
    static QHash<QString, QSvgRenderer *> renderers;
    QSvgRenderer *&renderer = renderers[fileName];
    if (!renderer)
        renderer = new QSvgRenderer(fileName);
    return renderer;
}
