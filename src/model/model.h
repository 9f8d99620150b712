#pragma once
// The workbook model: cells, rows, sheets, the workbook and its tables, the two pools and the
// current error. Other layers include this header only.

#include "auto_filter.h"    // the auto filter of a sheet
#include "error.h"          // the current error and the message texts
#include "formula_store.h"  // formula records and the recalculation chain
#include "growable_array.h" // the growable array of every list
#include "little_endian.h"  // little-endian fields of on-disk records
#include "memory.h"         // the allocation funnel
#include "number_format.h"  // number-format records
#include "pool.h"           // StringPool and FormulaPool
#include "sheet.h"          // rows, columns, cells and navigation
#include "style.h"          // style and font records, palette
#include "text.h"           // UTF-16 helpers
#include "validation.h"     // data-validation rules of a sheet
#include "value.h"          // CellValue, Cell, Formula, RangeRef
#include "workbook.h"       // the workbook and its sheet list
