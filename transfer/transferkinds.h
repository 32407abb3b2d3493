#pragma once
// Transfer kinds of a queued record and the results of the answer waits.
#include <QtGlobal>

constexpr qint32 TM_HTML = 0;
constexpr qint32 TM_PICTURE = 1;
constexpr qint32 TM_BINARY = 2;
constexpr qint32 TM_COUNTER = 3;
constexpr qint32 TM_TRADING_API = 4;
constexpr qint32 TM_UPLOAD = 5;
constexpr qint32 TM_COUNTER2 = 6;
constexpr qint32 TM_SHOPPING_API = 7;
constexpr qint32 TM_PROMO = 8;
constexpr qint32 TM_FINDING_API = 10;

// Counter requests: nobody reads their answer, so their records leave the queue as soon as
// the transfer is over, whether it came or failed.
constexpr bool isCounterKind(qint32 mode)
{
    return mode == TM_COUNTER || mode == TM_COUNTER2;
}

constexpr qint16 WAIT_OK = 0;
constexpr qint16 WAIT_NOKEY = 1;
constexpr qint16 WAIT_CANCELLED = 2;
constexpr qint16 WAIT_ERROR = 3;
