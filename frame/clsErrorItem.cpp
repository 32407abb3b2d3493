#include "frame/clsErrorItem.h"
