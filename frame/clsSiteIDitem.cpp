#include "frame/clsSiteIDitem.h"
