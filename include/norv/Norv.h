#pragma once

// Everything a host includes to embed Norv; see Engine.h for the threading rules.
#include "norv/Engine.h"
#include "norv/Error.h"
#include "norv/Values.h"
