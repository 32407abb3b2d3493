/*
 * Switches Qt's own texts and formats to German. installQtGermanTranslations sets the default
 * locale and loads Qt's German catalogue into the application. showGermanFormats puts a proxy over
 * a Qt file dialog's model that rewrites the size and date columns with a German locale and passes
 * everything else through unchanged.
 */
#include "platform/qttranslations.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// The file dialog's model as it stands, its size and time columns in German.
class GermanFormats final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the displayed text over a file system model is rewritten; other roles, other models
        // and invalid indexes go straight to the base class.
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale german(QLocale::German, QLocale::Germany);
        switch (index.column()) {
        // Column 1 is the size: folders keep the source model's text, and files get German units.
        case 1:
            if (files->isDir(source))
                break;
            return german.formattedDataSize(files->size(source));
        // Column 3 is the modification time; a file without a valid time shows an empty cell.
        case 3: {
            const QDateTime time = files->lastModified(source);
            return time.isValid() ? german.toString(time, QLocale::ShortFormat) : QString();
        }
        default: break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

QTranslator* installQtGermanTranslations()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // A catalogue that fails to load or to install is deleted here, so the caller gets nullptr and
    // holds nothing.
    if (!translator->load(QStringLiteral("qtbase_de"), folder) || !QCoreApplication::installTranslator(translator)) {
        qWarning().noquote() << "Qt's German texts not found in" << folder;
        delete translator;
        return nullptr;
    }
    return translator;
}

void showGermanFormats(QFileDialog& dialog)
{
    dialog.setProxyModel(new GermanFormats(&dialog));
}
