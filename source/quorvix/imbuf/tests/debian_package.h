/* The package fetcher is shared by every module's tests (testing/qv_test_debian_package.h). */
#pragma once

#include "qv_test_debian_package.h"

namespace imb_test
{
using qv_test::debian_package_root;
using qv_test::path_exists;
} // namespace imb_test
