#include "frame/clsCountryItem.h"
