#pragma once
// The tester's window: an explanation, the report and the two buttons.
#include "komptest/clsComponentTester.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QKeyEvent;
class QPushButton;

namespace komptest {

class frmMain : public QWidget {
    Q_OBJECT
public:
    frmMain(clsComponentTester& tester, QString logPath, QWidget* parent = nullptr);

    // The real image list test: a tree view whose root node shows a picture of its image list.
    static std::optional<LoadError> imageListTest();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdTest_Click();

    clsComponentTester& m_tester;
    QString m_logPath;
    QLabel* Label1 = nullptr;
    QLabel* Image1 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QPushButton* cmdTest = nullptr;
    QPushButton* cmdCancel = nullptr;
};

} // namespace komptest
