// The photo upload window is still to come.
#include "shell/orvelle.h"

bool Orvelle::_FileUpload_Action() { return true; }
