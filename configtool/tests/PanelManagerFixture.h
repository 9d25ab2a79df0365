#pragma once

// What the tests of a panel definition manager of controller 1 share: the
// template project, the manager and a recording message sink, the edits a
// column editor makes, uploads through the UDP link from the fake
// controller and the steps of an undo around such an upload.
#include "CRecordingMessageSink.h"
#include "ManagerUploadLink.h"
#include "ZoneTestProject.h"

#include <QtTest>

#include <functional>
#include <memory>

template <class Manager>
class PanelManagerFixture
{
protected:
    virtual ~PanelManagerFixture() = default;

    void startManager()
    {
        CGlobal::instance()->setSelectedControllerId(1);
        m_sink = std::make_unique<CRecordingMessageSink>();
        m_manager = std::make_unique<Manager>(1);
    }

    void stopManager()
    {
        m_manager.reset();
        m_sink.reset();
    }

    // As a column editor does it: the cell first, then the manager.
    void edit(int row, int column, const QString &text)
    {
        m_manager->gridModel()->item(row, column)->setText(text);
        m_manager->beforeUpdate(row, column, 1);
        m_manager->receiveUpdate(text, row, 1, column);
    }

    // The controller answers the manager's query of numbers 1 to `last` of
    // branch 1 of `kind` with `answer`; returns once `arrived` holds.
    void uploadAnswer(int kind, int last, int answerCode, const QByteArray &answer,
                      const std::function<bool(const CFakeController &)> &arrived)
    {
        ManagerUploadLink link(m_manager.get());
        QVERIFY(link.bound());
        link.ask(kind, last, answerCode, answer);
        QTRY_VERIFY_WITH_TIMEOUT(arrived(link.fake()), 5000);
    }

    // Rows 0 and 1 of the column edited, that edit undone first or not,
    // then the controller's upload; row 2 edited after it, then undone.
    // `edited` follows each edit with the last row edited (to save where the
    // manager saves on request, and to check).
    void editUploadEditUndo(int column, const QStringList &texts, bool undoBeforeUpload,
                            const std::function<void()> &upload, const std::function<void(int)> &edited)
    {
        edit(0, column, texts.value(0));
        edit(1, column, texts.value(1));
        edited(1);
        if (undoBeforeUpload)
            m_manager->undo();
        upload();
        if (QTest::currentTestFailed())
            return;
        edit(2, column, texts.value(2));
        edited(2);
        m_manager->undo();
    }

    ZoneTestProject m_project;
    std::unique_ptr<Manager> m_manager;
    std::unique_ptr<CRecordingMessageSink> m_sink;
};
