// Qt's own texts come in German once the program has loaded Qt's German catalogue: the menu of
// every text field and Qt's file dialog (the socket errors in the event log: tests/transfer).
#include "platform/qttranslations.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture that loads Qt's German catalogue before each test and afterwards unloads and deletes it,
// so no later test gets German Qt texts it did not ask for. TearDown also sets the default locale
// back to the value `before` held when the fixture was built.
class QtGerman : public ::testing::Test {
protected:
    // The translator may be null; each test asserts on that first, so a missing catalogue fails
    // the test with a message instead of crashing.
    void SetUp() override { translator = installQtGermanTranslations(); }
    // The translator is removed from the application before it is deleted; the fixture alone owns
    // it.
    void TearDown() override
    {
        QLocale::setDefault(before);
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    // A default-constructed QLocale is the default locale at fixture construction, before SetUp
    // runs, so it holds the value to restore.
    QLocale before;
    QTranslator* translator = nullptr;
};

// Menu texts as a user reads them: separators (which have no text) are skipped, mnemonic
// ampersands are dropped and the shortcut after a tab is cut off. For example "&Copy\tCtrl+C"
// becomes "Copy".
QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text().remove(u'&').section(u'\t', 0, 0);
    return texts;
}

} // namespace

TEST_F(QtGerman, ATextFieldsMenuIsGerman)
{
    // The failure message names the package that provides the German catalogue.
    ASSERT_NE(translator, nullptr) << "qtbase_de is missing (package qt6-translations-l10n)";
    QLineEdit field;
    field.setText(QStringLiteral("Lego Technic"));
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    const QStringList texts = menuTexts(menu.get());
    for (const char* word : {"Rückgängig", "Ausschneiden", "Kopieren", "Einfügen", "Löschen", "Alles auswählen"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(word))) << word << " in " << texts.join(u'|').toStdString();
    // Checking for the English word as well catches a menu that is only partly translated.
    EXPECT_FALSE(texts.contains(QStringLiteral("Copy")));
}

TEST_F(QtGerman, QtsFileDialogIsGerman)
{
    ASSERT_NE(translator, nullptr);
    QFileDialog dialog(nullptr, QStringLiteral("Fehlerbericht"));
    // Qt's own widget dialog is forced, so the labels searched below are Qt widgets whose texts
    // come from the loaded catalogue.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    // Ampersands are removed so a mnemonic in the German label does not break the comparison.
    for (const QLabel* l : dialog.findChildren<QLabel*>())
        labels << l->text().remove(u'&');
    EXPECT_TRUE(labels.contains(QStringLiteral("Suchen in:"))) << labels.join(u'|').toStdString();
    EXPECT_FALSE(labels.contains(QStringLiteral("Look in:")));
}

// Qt's file dialog tells sizes, times and kinds of file in German whatever the system's
// locale (the tests run under LANG=C.UTF-8): a file of 65 bytes, a program, a text.
TEST_F(QtGerman, QtsFileDialogTellsSizesTimesAndKindsInGerman)
{
    ASSERT_NE(translator, nullptr);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A fixed modification time makes the expected time column text "14.03.26 09:30" independent
    // of when the test runs.
    const QDateTime march(QDate(2026, 3, 14), QTime(9, 30));
    const struct {
        const char* name;
        QByteArray bytes;
        bool program;
        const char* size;
        const char* kind;
    } cases[] = {
        {"start.sh", QByteArray("#!/bin/sh\n") + QByteArray(54, 'x') + '\n', true, "65 Bytes", "Shell-Skript"},
        {"notiz.txt", QByteArray(2048, 'a'), false, "2,00 KiB", "Einfaches Textdokument"},
    };
    for (const auto& c : cases) {
        QFile f(folder.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        if (c.program)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        // The file is reopened after writing and after the permission change. Setting the time
        // needs an open file, and setting it last keeps later writes from moving it again.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(march, QFileDevice::FileModificationTime));
        f.close();
    }
    QFileDialog dialog(nullptr, QStringLiteral("Programm wählen"), folder.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The German formats are applied before any detail is read, so the model formats sizes and
    // times in German from the start.
    showGermanFormats(dialog);
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // What the dialog's list shows.
    const QAbstractItemModel* shown = dialog.proxyModel() ? static_cast<QAbstractItemModel*>(dialog.proxyModel()) : model;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QModelIndex source = model->index(folder.filePath(QString::fromLatin1(c.name)));
        const QModelIndex file = dialog.proxyModel() ? dialog.proxyModel()->mapFromSource(source) : source;
        QString size, kind, time;
        QElapsedTimer waited;
        waited.start();
        // The model gathers the files' details in a thread of its own.
        while (!waited.hasExpired(10000)) {
            size = shown->data(file.siblingAtColumn(1)).toString();
            kind = shown->data(file.siblingAtColumn(2)).toString();
            time = shown->data(file.siblingAtColumn(3)).toString();
            if (!size.isEmpty() && !kind.isEmpty() && !time.isEmpty())
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        EXPECT_EQ(size.toStdString(), c.size);
        EXPECT_EQ(kind.toStdString(), c.kind);
        EXPECT_EQ(time.toStdString(), "14.03.26 09:30");
    }
}
