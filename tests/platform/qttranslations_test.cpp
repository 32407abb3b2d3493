// Qt's own texts come in German once the program has loaded Qt's German catalogue: the menu of
// every text field and Qt's file dialog (the socket errors in the event log: tests/transfer).
#include "platform/qttranslations.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTranslator>
#include <gtest/gtest.h>

#include <memory>

namespace {

class QtGerman : public ::testing::Test {
protected:
    void SetUp() override { translator = installQtGermanTranslations(); }
    void TearDown() override
    {
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    QTranslator* translator = nullptr;
};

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
    ASSERT_NE(translator, nullptr) << "qtbase_de is missing (package qt6-translations-l10n)";
    QLineEdit field;
    field.setText(QStringLiteral("Lego Technic"));
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    const QStringList texts = menuTexts(menu.get());
    for (const char* word : {"Rückgängig", "Ausschneiden", "Kopieren", "Einfügen", "Löschen", "Alles auswählen"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(word))) << word << " in " << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Copy")));
}

TEST_F(QtGerman, QtsFileDialogIsGerman)
{
    ASSERT_NE(translator, nullptr);
    QFileDialog dialog(nullptr, QStringLiteral("Fehlerbericht"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel* l : dialog.findChildren<QLabel*>())
        labels << l->text().remove(u'&');
    EXPECT_TRUE(labels.contains(QStringLiteral("Suchen in:"))) << labels.join(u'|').toStdString();
    EXPECT_FALSE(labels.contains(QStringLiteral("Look in:")));
}
