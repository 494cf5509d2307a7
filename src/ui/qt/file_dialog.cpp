// The one file dialog of the program. Qt's own (not the desktop's native) dialog is used so that
// the filter, the case-insensitive matching and the default extension behave the same everywhere.
#include "ui/qt/file_dialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

#include "ui/qt/cp932_text.h"

namespace mokuren::qt {
namespace {

QString qtPattern(QString pattern) {
    pattern = pattern.trimmed();
    if (pattern == QStringLiteral("*.*")) return QStringLiteral("*");
    return pattern;
}

bool hasWildcard(const QString& name) {
    return name.contains(u'*') || name.contains(u'?');
}

// The chosen path, cleaned. A typed name that ends in "/" names a folder, perhaps one still to
// be made: it keeps one trailing separator (and no default extension) so that the folder rule
// takes that folder rather than its parent.
QString chosenPath(const QFileDialog& dialog, QString selected) {
    const auto* nameEdit = dialog.findChild<const QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameEdit == nullptr || !nameEdit->text().endsWith(u'/')) return QDir::cleanPath(selected);
    const QString suffix = QStringLiteral("/.") + dialog.defaultSuffix();
    if (!dialog.defaultSuffix().isEmpty() && selected.endsWith(suffix))
        selected.chop(suffix.size() - 1);
    QString folder = QDir::cleanPath(selected);
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

// The folder a Save As name typed with a trailing "/" names, where that folder exists; empty
// otherwise.
QString typedExistingFolder(const QFileDialog& dialog) {
    if (dialog.acceptMode() != QFileDialog::AcceptSave) return {};
    const auto* nameEdit = dialog.findChild<const QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameEdit == nullptr || !nameEdit->text().endsWith(u'/')) return {};
    const QFileInfo folder(dialog.directory(), nameEdit->text());
    return folder.isDir() ? QDir::cleanPath(folder.absoluteFilePath()) + u'/' : QString();
}

// Qt's dialog takes an existing folder typed with a trailing "/" as a place to go into: it
// opens the folder, greys out Save, and Enter does nothing. Here that folder is the choice, as
// a typed new folder is.
class FileDialog final : public QFileDialog {
  public:
    FileDialog(QWidget* parent, const QString& title) : QFileDialog(parent, title) {}

    void watchTypedFolders() {
        if (auto* nameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            // After the dialog's own update of its button, which this undoes.
            connect(nameEdit, &QLineEdit::textChanged, this, [this] {
                QMetaObject::invokeMethod(
                    this, [this] { enableSaveForFolder(); }, Qt::QueuedConnection);
            });
    }

    // The folder chosen by typing its name with "/", or empty.
    const QString& chosenFolder() const { return chosenFolder_; }

    void accept() override {
        if (const QString folder = typedExistingFolder(*this); !folder.isEmpty()) {
            chosenFolder_ = folder;
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

  private:
    void enableSaveForFolder() {
        if (typedExistingFolder(*this).isEmpty()) return;
        if (auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
            for (QAbstractButton* b : box->buttons()) {
                if (box->buttonRole(b) != QDialogButtonBox::AcceptRole) continue;
                b->setEnabled(true);
                if (auto* push = qobject_cast<QPushButton*>(b)) push->setDefault(true);
            }
        }
    }

    QString chosenFolder_;
};

// Qt sizes the detail columns for short English texts and the dialog for its controls, which in
// the window's font cuts sizes such as "40.55 KiB" and the local date: widen the size and date
// columns to their longest texts and the dialog to hold every column (within the screen). Done
// when the dialog is about to show, once its layout has given the views their places. The type
// column is widened to the types shown whenever a folder has been read ("LHA archive" and the
// like are known only then), and the dialog grows with it.
class DetailsInFull final : public QObject {
  public:
    explicit DetailsInFull(QFileDialog& dialog) : QObject(&dialog), dialog_(dialog) {
        dialog.installEventFilter(this);
        if (auto* model = dialog.findChild<QFileSystemModel*>())
            connect(model, &QFileSystemModel::directoryLoaded, this, [this] { fitTypes(); });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::Show && !done_) {
            done_ = true;
            widen();
        }
        return false;
    }

  private:
    void widen() {
        auto* view = dialog_.findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* views = dialog_.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
        if (view == nullptr || views == nullptr || view->header()->count() < 4) return;
        QHeaderView* header = view->header();
        const QFontMetrics m(view->font());
        const QLocale locale;
        const int padding = 2 * m.averageCharWidth() + 8;
        const int sizeWidth = m.horizontalAdvance(locale.formattedDataSize(999'990'000)) + padding;
        const int dateWidth =
            m.horizontalAdvance(locale.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 59)),
                                                QLocale::ShortFormat)) +
            padding;
        header->resizeSection(1, std::max(header->sectionSize(1), sizeWidth));
        header->resizeSection(3, std::max(header->sectionSize(3), dateWidth));
        int columns = 0;
        for (int i = 0; i < 4; ++i) columns += header->sectionSize(i);
        // The view's frame and a scroll bar beside the columns.
        const int around =
            2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        QSize size(std::max(dialog_.width(), dialog_.width() - views->width() + around + columns),
                   std::max(dialog_.height(), 24 * m.lineSpacing()));
        if (const QScreen* screen = dialog_.screen())
            size = size.boundedTo(screen->availableSize());
        dialog_.resize(size);
    }

    void fitTypes() {
        auto* view = dialog_.findChild<QTreeView*>(QStringLiteral("treeView"));
        if (view == nullptr || view->header()->count() < 4) return;
        QHeaderView* header = view->header();
        const int before = header->sectionSize(2);
        view->resizeColumnToContents(2);
        const int grow = header->sectionSize(2) - before;
        if (grow <= 0) {
            header->resizeSection(2, before);  // never narrower than Qt made it
            return;
        }
        if (!done_) return;  // widen() makes room for every column when the dialog shows
        QSize size(dialog_.width() + grow, dialog_.height());
        if (const QScreen* screen = dialog_.screen())
            size = size.boundedTo(screen->availableSize());
        dialog_.resize(size);
    }

    QFileDialog& dialog_;
    bool done_ = false;
};

}  // namespace

QStringList nameFiltersFromFilter(std::string_view cp932Filter) {
    const QStringList parts = fromCp932(cp932Filter).split(u'|');
    QStringList filters;
    // Pairs of description and pattern; the trailing "|" leaves one empty part at the end.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString patternText = i + 1 < parts.size() ? parts[i + 1] : QString();
        if (description.isEmpty() && patternText.isEmpty()) continue;
        QStringList patterns;
        for (const QString& p : patternText.split(u';', Qt::SkipEmptyParts)) {
            const QString q = qtPattern(p);
            if (!q.isEmpty() && !patterns.contains(q)) patterns << q;
        }
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(u' '));
    }
    return filters;
}

int showFileDialog(CommonDialog& props, DialogKind kind, QWidget* parent,
                   const std::function<void(std::string_view)>& reportError,
                   const DialogHook& beforeShow) {
    FileDialog dialog(parent, fromCp932(props.dialogTitle));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The descriptions already name their patterns; Qt's appended copy is hidden.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(kind == DialogKind::SaveAs ? QFileDialog::AcceptSave
                                                    : QFileDialog::AcceptOpen);
    const bool mustExist = kind == DialogKind::Open && (props.flags & kFlagFileMustExist) != 0;
    dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (props.flags & kFlagOverwritePrompt) == 0);
    dialog.setDefaultSuffix(fromCp932(props.defaultExt));

    const QStringList filters = nameFiltersFromFilter(props.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index =
            props.filterIndex >= 1 && props.filterIndex <= filters.size() ? props.filterIndex : 1;
        dialog.selectNameFilter(filters[index - 1]);
    }

    // Folders and an absolute file name are paths: resolved to the very folder they came from.
    if (const auto initDir = toSystemPath(props.initDir);
        initDir && !props.initDir.empty() && QFileInfo(*initDir).isDir())
        dialog.setDirectory(*initDir);

    // A name with wildcards works as a filter in the original dialog; here the filter list does
    // that, so only a plain name goes into the name field. A name with a folder opens there.
    const QString fileName = fromCp932(props.fileName);
    if (!fileName.isEmpty() && !hasWildcard(fileName)) {
        const auto path = toSystemPath(props.fileName);
        const QFileInfo info(path ? *path : fileName);
        if (info.isAbsolute()) {
            if (info.dir().exists()) dialog.setDirectory(info.dir());
            dialog.selectFile(info.fileName());
        } else {
            dialog.selectFile(fileName);
        }
    }

    new DetailsInFull(dialog);
    dialog.watchTypedFolders();
    if (beforeShow) beforeShow(dialog);
    if (dialog.exec() != QDialog::Accepted) return props.cancelError ? kCancelError : 0;

    const QStringList chosen = dialog.selectedFiles();
    const QString path = !dialog.chosenFolder().isEmpty() ? dialog.chosenFolder()
                         : chosen.isEmpty()               ? QString()
                                                          : chosenPath(dialog, chosen.first());
    lha::PathConversion bytes = fromSystemPath(path);
    if (!bytes) {
        static const QString text =
            QStringLiteral("このファイル名は Shift-JIS で表せないため使えません:\n");
        const auto message = toCp932(text).value_or(std::string("invalid file name"));
        reportError(message + lha::describePathProblem(bytes));
        return kInvalidFileNameError;
    }
    props.fileName = std::move(bytes.path);
    // The file type the user ended with is the next dialog's, as the original component keeps it.
    const qsizetype chosenFilter = filters.indexOf(dialog.selectedNameFilter());
    if (chosenFilter >= 0) props.filterIndex = static_cast<int>(chosenFilter) + 1;
    return 0;
}

}  // namespace mokuren::qt
