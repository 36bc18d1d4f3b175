#pragma once

#include "core/reports/list_selection.h"

namespace zentora {

class DataTable;

// The list criteria kept in this workstation's control record, so that they are there the next
// time a list window opens. The record must be the workstation's (TDM::InitControl "OPEN");
// storing needs it in edit mode. The tag-2 and status codes, the tag-1 code and the binaural
// upper bound, and the group tag each have a field of their own, so that choosing one never
// changes another.
void LoadClientCriteria(const DataTable& control, ClientListCriteria& criteria);
void StoreClientCriteria(DataTable& control, const ClientListCriteria& criteria);
void LoadTestCriteria(const DataTable& control, TestListCriteria& criteria);
void StoreTestCriteria(DataTable& control, const TestListCriteria& criteria);
int LoadGroupTag(const DataTable& control);
void StoreGroupTag(DataTable& control, int tag);
void LoadParagraphDates(const DataTable& control, ParagraphListCriteria& criteria);
void StoreParagraphDates(DataTable& control, const ParagraphListCriteria& criteria);

} // namespace zentora
