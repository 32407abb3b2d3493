#pragma once
// The numbered recipes of the language module: one entry per step of a key, holding its
// command code and its parameter. The interpreter (f_GetHTMLkeyResult) reads them.
#include <QHash>
#include <QString>
#include <QtGlobal>

class clsHTMLKeyPool {
public:
    // Code of a step that was never added: the end of a recipe.
    static constexpr qint32 kEndMark = -99;

    clsHTMLKeyPool() = default;

    // Adds step stepNo of key keyNo. A step that is already held is refused (false) and the
    // pool keeps the first one: a key defined twice keeps its first definition.
    bool Add(qint32 keyNo, qint32 stepNo, qint32 command, const QString& parameter);
    qint32 GetCount() const;
    // kEndMark when the step is absent.
    qint32 GetBefehl(qint32 keyNo, qint32 stepNo) const;
    // "" when the step is absent.
    QString GetParameter(qint32 keyNo, qint32 stepNo) const;
    void Reset();

private:
    struct Step {
        qint32 command = kEndMark;
        QString parameter;
    };
    static QString stepKey(qint32 keyNo, qint32 stepNo);
    QHash<QString, Step> m_steps;
};
