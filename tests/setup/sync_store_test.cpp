#include "setup/sync_store.h"
#include <gtest/gtest.h>
