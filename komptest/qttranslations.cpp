/*
 * Loads Qt's German catalogue from Qt's translations folder and installs it for the whole
 * application.
 */
#include "komptest/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QTranslator* komptest::installQtGermanTranslations()
{
    // Owned by the application object, so an installed translator lives as long as the
    // application.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}
