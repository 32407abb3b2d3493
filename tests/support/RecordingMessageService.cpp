#include "RecordingMessageService.h"

RecordingMessageService::RecordingMessageService()
{
    setMessageService(this);
}

RecordingMessageService::~RecordingMessageService()
{
    setMessageService(nullptr);
}

int RecordingMessageService::show(const QString& prompt, int style, const QString& title)
{
    boxes.append({prompt, style, title});
    if (onShow)
        onShow(boxes.last());
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}
