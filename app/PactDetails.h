#pragma once
// The detail tables of a contract, listed once for both contract windows: the contract list
// shows each on a page of its own (page caption with the row count), the contract's edit
// window enters the first kPactEnteredDetails of them in batch queries beside the contract and
// writes them in this order when it saves. The invoices are entered elsewhere.
#include "app/U_Data.h"
#include "app/ufrmPact.h"
#include "app/ufrmPactAdd.h"

#include <cstddef>

class TADOQuery;
class TDBGridEh;
class TTabSheet;

struct TPactDetail {
  const char* Table;
  // The contract list: its query, the T_FieldShow list of its grid's columns, grid and page.
  TADOQuery* TFrm_DataComponents::*Query;
  const char* List;
  TDBGridEh* TfrmPactComponents::*Grid;
  TTabSheet* TfrmPactComponents::*Page;
  const char* Caption;
  // The edit window: its batch query, the list of its grid's columns (also the list
  // "保存列属性" saves) and grid.
  TADOQuery* TFrm_DataComponents::*AddQuery;
  const char* AddList;
  TDBGridEh* TfrmPactAddComponents::*AddGrid;
};

inline const TPactDetail kPactDetails[] = {
    {"t_pact_doc", &TFrm_DataComponents::qryPactDoc, "pact_doc", &TfrmPactComponents::dgPactDoc,
     &TfrmPactComponents::tsPactDoc, "合同文件", &TFrm_DataComponents::qryPactDocAdd, "pact_doc_add",
     &TfrmPactAddComponents::dgPactDocAdd},
    {"t_pact_jh", &TFrm_DataComponents::qryPactJH, "pact_jh", &TfrmPactComponents::dgPactJH,
     &TfrmPactComponents::tsPactJH, "交货计划", &TFrm_DataComponents::qryPactJHAdd, "pact_jh_add",
     &TfrmPactAddComponents::dgPactJHAdd},
    {"t_pact_zj", &TFrm_DataComponents::qryPactZJ, "pact_zj", &TfrmPactComponents::dgPactZJ,
     &TfrmPactComponents::tsPactZJ, "资金计划", &TFrm_DataComponents::qryPactZJAdd, "pact_zj_add",
     &TfrmPactAddComponents::dgPactZJAdd},
    {"t_pact_fp", &TFrm_DataComponents::qryPactFP, "pact_fp", &TfrmPactComponents::dgPactFP,
     &TfrmPactComponents::tsPactFP, "合同发票", nullptr, nullptr, nullptr},
};
// The rows the edit window enters, by their place in kPactDetails.
enum TPactEnteredDetail : std::size_t { kPactDocuments, kPactDelivery, kPactFunds, kPactEnteredDetails };
