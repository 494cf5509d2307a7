// Form1's window in Qt: layout in twips, the menu tree, and the WindowPort services.
#include "ui/qt/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDrag>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include "app/form1.h"
#include "app/texts.h"
#include "ui/qt/cp932_text.h"
#include "ui/qt/icon/app_icon.h"
#include "ui/qt/list_box.h"
#include "ui/qt/progress_panel.h"
#include "ui/qt/twips.h"
#include "ui/qt/window_font.h"

namespace mokuren::qt {
namespace {

// Message texts end their lines in several ways (the version box uses LF CR); shown as lines.
QString messageLines(std::string_view cp932) {
    QString text = fromCp932(cp932);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

}  // namespace

int titleBarWidth(const QString& title) {
    // Window managers draw titles in a bold face, often larger than the program's, beside an
    // icon and three buttons about as wide as the bar is high.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    const QFontMetrics m(font);
    return m.horizontalAdvance(title) + 6 * m.height() + 48;
}

namespace {

struct MenuEntry {
    MenuItem item;
    std::string_view caption;  // CP932; "&" marks the access key
    void (*handler)(Form1&);   // nullptr for the separator
};

QString objectNameOf(MenuItem item) {
    const std::string_view name = menuItemName(item);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    const double dpi = logicalDpi();
    setFont(windowFont(dpi));
    setWindowIcon(appIcon());
    title_ = std::string(kCreationTitle);
    setWindowTitle(fromCp932(title_));

    auto* client = new QWidget(this);
    // The system's document colours, as the original window used its window colours.
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Text));
    client->setPalette(palette);
    client->setAutoFillBackground(true);
    setCentralWidget(client);

    list_ = new ListBox(client);
    // Label1 sits in a clipping strip at its own place, so that it can move left by as much as
    // the lines scroll sideways and keep its column titles over their columns.
    header_ = new QWidget(client);
    label_ = new QLabel(fromCp932(text::kHeaderLabel), header_);
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setWordWrap(false);
    label_->setFocusPolicy(Qt::NoFocus);
    label_->setTextInteractionFlags(Qt::NoTextInteraction);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    progress_ = new ProgressPanel(client);
    progress_->onCancel = [this] { requestCancel(); };
    progressWindow_ = new ProgressWindow(this);
    progressWindow_->panel().onCancel = [this] { requestCancel(); };
    connect(list_->horizontalScrollBar(), &QScrollBar::valueChanged, label_,
            [this](int offset) { label_->move(-offset, 0); });

    list_->onMouseDown = [this](int button, QPoint globalPos) {
        lastPressPos_ = globalPos;
        run([this, button] { form_->List1_MouseDown(button); });
    };
    list_->onDoubleClick = [this] { run([this] { form_->List1_DblClick(); }); };
    list_->onDragStart = [this] {
        if (!operating_ && !hourglass_) run([this] { form_->List1_DragStart(); });
    };
    list_->onDrop = [this](const QStringList& dropped) {
        if (operating_ || hourglass_) return;
        std::vector<std::string> paths;
        for (const QString& path : dropped) {
            lha::PathConversion bytes = fromSystemPath(path);
            if (!bytes) {
                // As for the command line's files: a name without a CP932 form cannot be used.
                const QString text =
                    QStringLiteral("このファイル名は Shift-JIS で表せないため使えません:\n%1")
                        .arg(path);
                messageBox(toCp932Marked(text));
                return;
            }
            paths.push_back(std::move(bytes.path));
        }
        run([this, &paths] { form_->List1_Drop(paths); });
    };
    list_->onKey = [this](ListBox::Key key, QPoint globalPos) {
        switch (key) {
            case ListBox::Key::SelectAll:
                run([this] { form_->List1_KeyDown(Form1::ListKey::SelectAll); });
                return;
            case ListBox::Key::Copy:
                run([this] { form_->List1_KeyDown(Form1::ListKey::Copy); });
                return;
            case ListBox::Key::View:
                run([this] { form_->List1_KeyDown(Form1::ListKey::View); });
                return;
            case ListBox::Key::ContextMenu:
                lastPressPos_ = globalPos;
                run([this] { form_->List1_KeyDown(Form1::ListKey::ContextMenu); });
                return;
        }
    };

    buildMenus();
    layoutControls();
    list_->setFocus();

    // The client area's size and place on the screen, in twips; the menu bar stands above it.
    // setGeometry places the window without its frame, so the title bar does not shift it.
    const int menuHeight = menuBar()->sizeHint().height();
    setGeometry(twipsToPixels(kClientLeft, dpi), twipsToPixels(kClientTop, dpi) - menuHeight,
                twipsToPixels(kClientWidth, dpi), twipsToPixels(kClientHeight, dpi) + menuHeight);
}

MainWindow::~MainWindow() = default;

void MainWindow::attach(Form1& form) {
    form_ = &form;
}

double MainWindow::logicalDpi() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInch() : 96.0;
}

void MainWindow::buildMenus() {
    static const MenuEntry kFiles[] = {
        {MenuItem::OPEN, text::kCaptionOPEN, [](Form1& f) { f.OPEN_Click(); }},
        {MenuItem::FREE, text::kCaptionFREE, [](Form1& f) { f.FREE_Click(); }},
        {MenuItem::ALLF, text::kCaptionALLF, [](Form1& f) { f.ALLF_Click(); }},
        {MenuItem::DEL, text::kCaptionDEL, [](Form1& f) { f.DEL_Click(); }},
        {MenuItem::READ, text::kCaptionREAD, [](Form1& f) { f.READ_Click(); }},
        {MenuItem::MKE, text::kCaptionMKE, [](Form1& f) { f.MKE_Click(); }},
        {MenuItem::NON, text::kCaptionNON, nullptr},
        {MenuItem::END, text::kCaptionEND, [](Form1& f) { f.END_Click(); }},
    };
    static const MenuEntry kEdit[] = {
        {MenuItem::ALLSEL, text::kCaptionALLSEL, [](Form1& f) { f.ALLSEL_Click(); }},
        {MenuItem::copy, text::kCaptioncopy, [](Form1& f) { f.copy_Click(); }},
    };
    static const MenuEntry kHelp[] = {
        {MenuItem::BEGINH, text::kCaptionBEGINH, [](Form1& f) { f.BEGINH_Click(); }},
        {MenuItem::KEYW, text::kCaptionKEYW, [](Form1& f) { f.KEYW_Click(); }},
        {MenuItem::VARSION, text::kCaptionVARSION, [](Form1& f) { f.VARSION_Click(); }},
    };
    static const MenuEntry kPopup[] = {
        {MenuItem::FREE_P, text::kCaptionFREE, [](Form1& f) { f.FREE_P_Click(); }},
        {MenuItem::DEL_P, text::kCaptionDEL, [](Form1& f) { f.DEL_P_Click(); }},
        {MenuItem::READ_P, text::kCaptionREAD, [](Form1& f) { f.READ_P_Click(); }},
    };

    const auto fill = [this](QMenu* menu, const auto& entries) {
        for (const MenuEntry& e : entries) {
            QAction* a = nullptr;
            if (e.handler == nullptr) {
                a = menu->addSeparator();
            } else {
                a = menu->addAction(fromCp932(e.caption));
                const auto handler = e.handler;
                connect(a, &QAction::triggered, this,
                        [this, handler] { run([this, handler] { handler(*form_); }); });
            }
            a->setObjectName(objectNameOf(e.item));
            actions_[e.item] = a;
        }
    };

    QMenu* files = menuBar()->addMenu(fromCp932(text::kCaptionFILES));
    fill(files, kFiles);
    connect(files, &QMenu::aboutToShow, this, [this] { run([this] { form_->FILES_Click(); }); });
    QMenu* edit = menuBar()->addMenu(fromCp932(text::kCaptionEDIT));
    fill(edit, kEdit);
    connect(edit, &QMenu::aboutToShow, this, [this] { run([this] { form_->EDIT_Click(); }); });
    QMenu* help = menuBar()->addMenu(fromCp932(text::kCaptionHELP));
    fill(help, kHelp);
    // POPUP belongs to the menu tree but never to the menu bar: it only pops up over the list.
    auto* popup = new QMenu(fromCp932(text::kCaptionPOPUP), this);
    fill(popup, kPopup);

    // F10 goes to the menu bar, as in other desktop programs: it opens the first menu (its items
    // refreshed as for a click).
    auto* toMenuBar = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(toMenuBar, &QShortcut::activated, this,
            [this, files] { menuBar()->setActiveAction(files->menuAction()); });

    menus_ = {{MenuItem::FILES, files},
              {MenuItem::EDIT, edit},
              {MenuItem::HELP, help},
              {MenuItem::POPUP, popup}};
    for (const auto& [item, m] : menus_) {
        m->setObjectName(objectNameOf(item));
        m->menuAction()->setObjectName(m->objectName());
    }
}

void MainWindow::layoutControls() {
    const double dpi = logicalDpi();
    header_->setGeometry(twipsToPixels(kLabelLeft, dpi), twipsToPixels(kLabelTop, dpi),
                         twipsToPixels(kLabelWidth, dpi), twipsToPixels(kLabelHeight, dpi));
    label_->setGeometry(-list_->horizontalScrollBar()->value(), 0, header_->width(),
                        header_->height());
    // The header's text starts where the list's item text does: past the list's frame and the
    // item's text margin.
    const int textMargin =
        list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1;
    label_->setContentsMargins(list_->frameWidth() + textMargin, 0, 0, 0);
    applyListGeometry();
}

void MainWindow::applyListGeometry() {
    const double dpi = logicalDpi();
    list_->setGeometry(twipsToPixels(kListLeft, dpi), twipsToPixels(kListTop, dpi),
                       std::max(0, twipsToPixels(listWidthTwips_, dpi)),
                       std::max(0, twipsToPixels(listHeightTwips_, dpi)));
    progress_->adjustSize();
    // Over the list, as wide as its figures need: past the list's edges where the list is
    // narrower, within the window.
    const QRect area = list_->geometry();
    const int room = std::max(centralWidget()->width(), 1);
    const int w = std::min(std::max(progress_->sizeHint().width(), area.width() * 3 / 4), room);
    const int x = std::clamp(area.x() + (area.width() - w) / 2, 0, room - w);
    progress_->setGeometry(
        x, area.y() + std::max(0, (area.height() - progress_->sizeHint().height()) / 2), w,
        progress_->sizeHint().height());
}

template <typename Handler>
void MainWindow::run(Handler handler) {
    if (form_ == nullptr) return;
    handler();
    list_->commit();
}

// ---- List1 ----

int MainWindow::listCount() const {
    return list_->count();
}

std::string MainWindow::listText(int index) const {
    if (index < 0 || index >= list_->count()) return {};
    return list_->text(index);
}

bool MainWindow::listSelected(int index) const {
    return list_->selected(index);
}

void MainWindow::setListSelected(int index, bool selected) {
    list_->setSelected(index, selected);
}

void MainWindow::listClear() {
    list_->clear();
}

void MainWindow::listAppend(std::string line) {
    list_->append(std::move(line));
}

void MainWindow::listAppendLines(std::vector<std::string> lines) {
    list_->appendLines(std::move(lines));
}

void MainWindow::listRemove(int index) {
    list_->remove(index);
}

void MainWindow::listRemoveLines(const std::vector<int>& ascending) {
    list_->removeLines(ascending);
}

void MainWindow::setListWidth(int twips) {
    listWidthTwips_ = twips;
    applyListGeometry();
}

void MainWindow::setListHeight(int twips) {
    listHeightTwips_ = twips;
    applyListGeometry();
}

// ---- The window ----

void MainWindow::setTitle(std::string title) {
    title_ = std::move(title);
    setWindowTitle(fromCp932(title_));
}

int MainWindow::outerWidth() const {
    return pixelsToTwips(frameGeometry().width(), logicalDpi());
}

int MainWindow::outerHeight() const {
    return pixelsToTwips(frameGeometry().height(), logicalDpi());
}

std::uintptr_t MainWindow::windowHandle() const {
    return static_cast<std::uintptr_t>(const_cast<MainWindow*>(this)->winId());
}

void MainWindow::closeWindow() {
    close();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    run([this] { form_->Form_Resize(); });
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (isVisible()) run([this] { form_->Form_Resize(); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Not while an operation runs: it still uses the window. It is cancelled instead (it stops
    // at its next safe point) and the window closes once it has ended.
    if (hourglass_ || operating_) {
        closePending_ = true;
        requestCancel();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::requestCancel() {
    if (!operating_ || !cancellable_ || cancelRequested_) return;
    cancelRequested_ = true;
    progress_->cancelButton().setEnabled(false);
    progressWindow_->panel().cancelButton().setEnabled(false);
}

void MainWindow::closeWhenIdle() {
    if (!closePending_ || operating_ || hourglass_) return;
    closePending_ = false;
    // After the handler that ran the operation has returned.
    QTimer::singleShot(0, this, [this] { close(); });
}

// ---- Menus ----

QAction* MainWindow::action(MenuItem item) const {
    if (const auto m = menus_.find(item); m != menus_.end()) return m->second->menuAction();
    const auto a = actions_.find(item);
    return a == actions_.end() ? nullptr : a->second;
}

QMenu* MainWindow::menu(MenuItem item) const {
    const auto m = menus_.find(item);
    return m == menus_.end() ? nullptr : m->second;
}

bool MainWindow::menuEnabled(MenuItem item) const {
    const QAction* a = action(item);
    return a != nullptr && a->isEnabled();
}

void MainWindow::setMenuEnabled(MenuItem item, bool enabled) {
    if (QAction* a = action(item)) a->setEnabled(enabled);
}

void MainWindow::popupMenu(MenuItem item) {
    // At the press that asked for it: QCursor::pos() need not match the press's position.
    if (QMenu* m = menu(item)) m->exec(lastPressPos_);
}

// ---- Message box, pointer, clipboard ----

void MainWindow::messageBox(std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("MOKUREN"), messageLines(text),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) ok->setIcon(QIcon());  // text only
    // A box sized for "err" alone is narrower than its title: the window manager would cut
    // "MOKUREN" to "MO…EN". A spanning spacer holds it open (QMessageBox resets its own size).
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(titleBarWidth(box.windowTitle()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
}

bool MainWindow::askOkCancel(std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("MOKUREN"), messageLines(text),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void MainWindow::setMousePointer(MousePointer pointer) {
    const bool on = pointer == MousePointer::Hourglass;
    if (on == hourglass_) return;
    hourglass_ = on;
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
        closeWhenIdle();
    }
}

void MainWindow::setClipboardText(std::string_view text) {
    QGuiApplication::clipboard()->setText(fromCp932(text));
}

void MainWindow::beginOperation(std::uint64_t entriesTotal, std::uint64_t bytesTotal,
                                bool cancellable) {
    operating_ = true;
    cancellable_ = cancellable;
    cancelRequested_ = false;
    operationClock_.start();
    repaintClock_.start();
    OperationProgress start;
    start.entriesTotal = entriesTotal;
    start.bytesTotal = bytesTotal;
    progress_->setProgress(start);
    progress_->setCancellable(cancellable);
    progressWindow_->panel().setProgress(start);
    progressWindow_->panel().setCancellable(cancellable);
    // While it runs, input reaches only the panel (see eventFilter).
    qApp->installEventFilter(this);
    // What a menu or dialog that just closed covered is drawn before the work starts.
    if (QWidget* client = centralWidget()) client->repaint();
    menuBar()->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool MainWindow::updateOperation(const OperationProgress& progress) {
    if (!operating_) return true;
    // A repaint now and then is enough; more would slow the work down.
    constexpr int kRepaintIntervalMs = 50;
    if (repaintClock_.elapsed() < kRepaintIntervalMs) return !cancelRequested_;
    repaintClock_.start();
    if (operationClock_.elapsed() >= progressDelayMs_) {
        if (progressWindow_->isVisible()) {
            progressWindow_->panel().setProgress(progress);
        } else if (isVisible()) {
            progress_->setProgress(progress);
            if (!progress_->isVisible()) {
                applyListGeometry();
                progress_->show();
                progress_->raise();
            }
        } else {
            // Before the window is first shown (packing the command line's files): a window
            // of its own, where the main window is to stand.
            progressWindow_->panel().setProgress(progress);
            progressWindow_->adjustSize();
            QRect frame = progressWindow_->frameGeometry();
            frame.moveCenter(geometry().center());
            progressWindow_->move(frame.topLeft());
            progressWindow_->show();
            progressWindow_->raise();
            progressWindow_->activateWindow();
        }
    }
    // Every event: the filter keeps clicks and keys from anything but the panel, so no command
    // starts inside another, while Cancel, Escape and the window's close button are heard.
    QCoreApplication::processEvents();
    return !cancelRequested_;
}

void MainWindow::endOperation() {
    if (!operating_) return;
    operating_ = false;
    qApp->removeEventFilter(this);
    progress_->hide();
    progressWindow_->hide();
    closeWhenIdle();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!operating_) return false;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            break;
        default:
            return false;
    }
    // Widgets of other windows (an "err" box shown meanwhile) take their input as usual, and
    // the window system's events reach the widgets they are meant for.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) return false;
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        requestCancel();
        return true;
    }
    const bool onPanel =
        progress_->isVisible() && (widget == progress_ || progress_->isAncestorOf(widget));
    return !onPanel;
}

bool MainWindow::progressVisible() const {
    return progress_->isVisible() || progressWindow_->isVisible();
}

ProgressPanel& MainWindow::progressPanel() {
    return progressWindow_->isVisible() ? progressWindow_->panel() : *progress_;
}

// ---- Dragging lines out ----

bool MainWindow::dragFiles(const std::vector<std::string>& paths) {
    QList<QUrl> urls;
    for (const std::string& path : paths)
        if (const auto system = toSystemPath(path)) urls.push_back(QUrl::fromLocalFile(*system));
    if (urls.isEmpty()) return false;
    auto* mime = new QMimeData;
    mime->setUrls(urls);            // text/uri-list, which every file manager takes
    auto* drag = new QDrag(list_);  // Qt deletes it once the drag has ended
    drag->setMimeData(mime);
    // Copies only: the entries stay in the archive.
    return drag->exec(Qt::CopyAction, Qt::CopyAction) != Qt::IgnoreAction;
}

// ---- CMDialog1 ----

int MainWindow::showOpen() {
    return showFileDialog(
        dialog_, DialogKind::Open, this, [this](std::string_view m) { messageBox(m); },
        dialogHook_);
}

int MainWindow::showSave() {
    return showFileDialog(
        dialog_, DialogKind::SaveAs, this, [this](std::string_view m) { messageBox(m); },
        dialogHook_);
}

}  // namespace mokuren::qt
