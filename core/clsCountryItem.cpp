#include "core/clsCountryItem.h"
