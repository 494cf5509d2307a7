// CMDialog1 shown through Qt's file dialog: its persistent properties in, the chosen path out.
#pragma once

#include <QStringList>

#include <functional>
#include <string_view>

#include "app/window_port.h"

class QFileDialog;
class QWidget;

namespace mokuren::qt {

// The dialog's error number when the chosen path has no CP932 form (the common dialog's
// "invalid file name"). It is a failure of the dialog, not a Cancel.
inline constexpr int kInvalidFileNameError = 20477;

// Open-dialog flag: the chosen file must exist.
inline constexpr int kFlagFileMustExist = 0x1000;

// "desc|pattern|desc|pattern|" as Qt name filters, one per pair, in order. Each keeps its
// description as shown text; the patterns (separated by ";") follow in parentheses, with the
// DOS "*.*" widened to "*" (every name, with or without a dot). A last description without a
// pattern gets "*".
QStringList nameFiltersFromFilter(std::string_view cp932Filter);

enum class DialogKind { Open, SaveAs };

// Called with the dialog after it is set up and before it is shown (tests drive it from here).
using DialogHook = std::function<void(QFileDialog&)>;

// Shows the dialog modally with the properties of `props`. Returns 0 with props.fileName set to
// the chosen full path, kCancelError when cancelled with props.cancelError set (0 without it),
// or kInvalidFileNameError after telling the user why. `reportError` shows that message.
int showFileDialog(CommonDialog& props, DialogKind kind, QWidget* parent,
                   const std::function<void(std::string_view cp932Message)>& reportError,
                   const DialogHook& beforeShow = {});

}  // namespace mokuren::qt
