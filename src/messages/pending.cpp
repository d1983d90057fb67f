// Message operations still to come. Each definition here is removed when its real one lands.
#include "shell/orvelle.h"

