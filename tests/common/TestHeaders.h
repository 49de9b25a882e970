#pragma once
// The headers most test files read, precompiled once per test program (kelm_test, when
// KELM_PCH is on): the test code compiles unoptimised, so reading these again for every unit
// was most of a test unit's compile time. Each test file still includes what it uses itself;
// builds without KELM_PCH check that it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/ClassBuilder.h"
#include "core/Classes.h"
#include "core/Exceptions.h"
#include "core/FileUtils.h"
#include "core/Scope.h"
#include "core/Streams.h"
#include "core/StringList.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"
