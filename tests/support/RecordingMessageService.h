#pragma once
// A message service for tests: records every box and answers from a script.
#include "platform/messagebox.h"

#include <QList>
#include <QString>
#include <functional>

class RecordingMessageService final : public MessageService {
public:
    struct Box {
        QString prompt;
        int style = 0;
        QString title;
    };

    // Installs itself for its lifetime.
    RecordingMessageService();
    ~RecordingMessageService() override;

    int show(const QString& prompt, int style, const QString& title) override;

    // The answers given in turn; when they run out, defaultAnswer.
    QList<int> answers;
    int defaultAnswer = vbOK;
    QList<Box> boxes;
    // Called while a box is "open", before it answers (to test re-entry).
    std::function<void(const Box&)> onShow;

private:
    MessageService* m_previous = nullptr;
};
