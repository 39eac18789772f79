// Lookup tables of the Display forms: named display areas
// ("DATA\AREA.DSP"), cross-section lines ("DATA\CROS.DSP") and time-section
// points ("DATA\TIME.DSP"), with the window that lists, picks, inserts and
// deletes their entries.
//
// Table file: unformatted direct access, no header, record n at byte
// (n - 1) x (16 + 6 NF):
//   bytes 0..15              identifier, left-justified, blank-padded
//   bytes 16 + 6 (k - 1) ..  field k of the form (the first 6 characters of
//                            exchange line k), blank-padded
// Live entries are records 1 .. N in ascending identifier order, no two
// alike; a deleted record starts with "***DELETED***" (the first LDELM
// characters of DELMRK) followed by zero bytes, and ends the live part.
// A table changed by an insertion or deletion is written whole beside the
// old file and renamed over it, so that it is always the old table or the
// new one.
//
// While an entry is inserted or deleted the exchange lines serve as the
// record buffer; their texts are saved in the one-record unformatted
// scratch file "TEMP.DAT" (unit 61) and read back from it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "menus/form_fields.h"

namespace zlv {

using LookupId = Text<16>;

inline constexpr int32_t kLookupIdLength = 16;
inline constexpr int32_t kLookupFieldWidth = 6;
inline constexpr int32_t kLookupMaxRecords = 32000;  // records examined for the live count

// The table file of kind 1 (areas, 5 fields), 2 (cross sections, 8) or 3
// (time sections, 4); empty for any other kind.
std::string_view lookup_table_file(int32_t kind);
// Record length in bytes of a table of NF fields.
inline int32_t lookup_record_length(int32_t nf) {
    return kLookupIdLength + kLookupFieldWidth * nf;
}

// Live entries of the table open on UNIT (records of RECL bytes): the
// records before the first that cannot be read or that is marked deleted.
int32_t count_lookup_entries(int unit, int32_t recl);
// True when every byte of a record is text, as every written entry is.
bool lookup_record_is_text(std::span<const char> rec);
// Why the N live entries of the table open on UNIT end before its last
// record: a record that is not text, or a partial record at the end; ""
// when they end at a deleted record or at the end of the file.
std::string lookup_table_damage(int unit, int32_t recl, int32_t n);
// The identifiers of records 1 .. N.
std::vector<LookupId> read_lookup_ids(int unit, int32_t recl, int32_t n);

// The place of a new identifier among the N live entries: the first record
// whose identifier is greater, N + 1 after them all, 0 when the identifier
// is there already.
int32_t lookup_insert_place(int unit, int32_t recl, int32_t n, const LookupId& id);

// The lookup window of table KIND with NF fields. ENTER on an entry puts
// its fields into exchange lines 1 .. NF (6 characters, the rest blank);
// F12 leaves them as they were, except after a deletion (F7), which leaves
// the deleted entry's fields there.
void MENUDISPLAYLOOKTABLE(int32_t kind, int32_t nf, FormLines& lines);

// Asks for an identifier and inserts an entry holding the first FW
// characters of lines 1 .. NF into the table open on UNIT; N grows by one.
// F12 at the prompt changes nothing.
void INSRTLK(int32_t unit, int32_t& n, int32_t idlen, FormLines& lines, int32_t fw, int32_t nf);

// Deletes record SEL of the N live entries of the table open on UNIT: the
// records after it move down one, record N is marked deleted; N shrinks by
// one. IDBUF gets the identifier that record N held before; LINES are as
// they were afterwards.
// A table that cannot be written stays as it was (with a message) and N
// stays; UNIT is open on the table afterwards in every case.
void DELETLK(int32_t sel, int32_t unit, int32_t& n, int32_t idlen, LookupId& idbuf,
             FormLines& lines, int32_t fw, int32_t nf);

// For tests: called with the number of records written so far each time
// one more record of a changed table has been written beside the old one
// (a test ends the run there and finds the old table whole).
void set_lookup_write_hook(std::function<void(int32_t)> hook);

}  // namespace zlv
