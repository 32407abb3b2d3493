/*
 * Installs itself as the message service and restores the previous one when destroyed. show
 * records the box, runs onShow, then takes the next scripted answer.
 */
#include "RecordingMessageService.h"

RecordingMessageService::RecordingMessageService()
{
    m_previous = setMessageService(this);
}

RecordingMessageService::~RecordingMessageService()
{
    setMessageService(m_previous);
}

int RecordingMessageService::show(const QString& prompt, int style, const QString& title)
{
    boxes.append({prompt, style, title});
    if (onShow)
        onShow(boxes.last());
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}
