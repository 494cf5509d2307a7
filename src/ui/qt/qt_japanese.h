// Qt's own texts (file dialog buttons, context menus of text fields) in Japanese, to match the
// program's Japanese interface whatever the system's language.
#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace mokuren::qt {

// Installs Qt's Japanese translation into the application when it is installed on the system
// (Debian: qt6-translations-l10n); the translator lives as long as the application.
inline void installQtJapanese() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

}  // namespace mokuren::qt
