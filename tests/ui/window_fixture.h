// The real Qt window with the program's handlers on a fake platform, and helpers for modal
// dialogs and pop-ups, which block until something closes them.
#pragma once

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/form1.h"
#include "support/fake_platform.h"
#include "ui/qt/cp932_text.h"
#include "ui/qt/list_box.h"
#include "ui/qt/main_window.h"

namespace mokuren::testing {

// UTF-8 test text as CP932 bytes (the sources are UTF-8).
inline std::string sjis(const QString& text) {
    auto bytes = qt::toCp932(text);
    if (!bytes) throw std::runtime_error("not CP932");
    return *bytes;
}

// A 63-byte list line whose name column holds `name`.
inline std::string listLine(const QString& name) {
    std::string column = sjis(name).substr(0, 12);
    column.resize(12, ' ');
    return column + "        1,000          567  45.9% 97-08-01 12:34:56";
}

// Runs `action` on the next pop-up or modal window (that `wanted` accepts, if given) as soon as
// the event loop shows it. Stops looking after `attempts` turns of the timer; `missed` (if
// given) is set then.
inline void whenShown(std::function<void(QWidget*)> action, bool* missed = nullptr,
                      int attempts = 2000, std::function<bool(QWidget*)> wanted = {}) {
    auto* timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("whenShown"));
    timer->setInterval(5);
    auto left = std::make_shared<int>(attempts);
    QObject::connect(timer, &QTimer::timeout,
                     [timer, left, action = std::move(action), missed, wanted] {
                         QWidget* w = QApplication::activePopupWidget();
                         if (!w) w = QApplication::activeModalWidget();
                         if (w && w->isVisible() && (!wanted || wanted(w))) {
                             timer->stop();
                             timer->deleteLater();
                             action(w);
                             return;
                         }
                         if (--*left <= 0) {
                             timer->stop();
                             timer->deleteLater();
                             if (missed) *missed = true;
                         }
                     });
    timer->start();
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.attach(form);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
    }
    void TearDown() override {
        // Closes whatever a test left open, and stops watchers that saw nothing, so that none
        // acts on the next test's windows.
        while (QWidget* w = QApplication::activePopupWidget()) w->close();
        while (QWidget* w = QApplication::activeModalWidget()) w->close();
        for (QTimer* t :
             qApp->findChildren<QTimer*>(QStringLiteral("whenShown"), Qt::FindDirectChildrenOnly))
            delete t;
    }

    // Entry lines for `names` and a totals line, as a listing leaves them; `selected` selected.
    void fill(const std::vector<QString>& names, const std::vector<int>& selected = {}) {
        form.clearList();
        for (const QString& n : names) {
            form.appendLine(listLine(n), CatalogueEntry{sjis(n), 1000, 567});
        }
        form.appendLine(listLine(QStringLiteral("   %1 files").arg(names.size())), std::nullopt);
        for (int i : selected) window.setListSelected(i, true);
        list().commit();
    }

    qt::ListBox& list() { return window.List1(); }
    QPoint rowCentre(int row) { return list().visualRect(list().model()->index(row, 0)).center(); }

    qt::MainWindow window;
    FakePlatform platform;
    Form1 form{window, platform};
};

}  // namespace mokuren::testing
