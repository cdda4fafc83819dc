// The access rules are plain records below the data layer; this name is kept
// for the code above that includes it from here.
#pragma once

#include "records/access/RoleTemplates.h"
