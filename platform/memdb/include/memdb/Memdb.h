// The main-memory database engine: declarations, queries, cursors.
#pragma once
#include "memdb/Cursor.h"
#include "memdb/Database.h"
#include "memdb/Query.h"
#include "memdb/Ref.h"
#include "memdb/Schema.h"
