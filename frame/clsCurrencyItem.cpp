#include "frame/clsCurrencyItem.h"
