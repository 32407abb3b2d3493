#include "core/clsCurrencyItem.h"
