#pragma once
// Every statement of the receipt desk, on a connection the caller owns. A
// failing statement throws DbError (the window's handler shows it and ends).
// All user texts are bound parameters.
#include "app/Database.h"
#include "receipt/Fees.h"
#include "receipt/ReceiptForm.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace DeskStore {

// Loads the settings rows: USER_SET rows 1 to 3 and the table2 row (inserted
// with '1','1','0','0','0','10','10' when missing) into the g_* state (through
// Settings::Load, app/Settings.h) and the form (address caption, issuer, payee, item rows, rounding, captions, charge
// period), applying every default for an empty cell; ends with
// ApplyItemRowMode. displayRange receives table2.row5 (0 when empty).
// table2.row2 "1" means the system's default printer: g_printerName is then
// what defaultPrinter returns (empty when it is not given).
void LoadSettings(CDatabase& db, ReceiptForm& form, int& displayRange,
                  const std::function<QString()>& defaultPrinter = {});

// Stores a caption typed into one of the caption edits 1001, 1002, 1005,
// 1006, 1040 or 1043 (1043 is the address caption: Settings::StoreAddrLabel).
// Other ids are ignored.
void StoreCaption(CDatabase& db, int controlId, const QString& text);
void StoreItemRowMode(CDatabase& db, int itemRowMode); // USER_SET 3 accountantSet "1"/"0"
void StoreRounding(CDatabase& db, bool round);         // USER_SET 3 set2 "1"/"0"
void StorePeriod(CDatabase& db, bool on);              // USER_SET 3 set10: Settings::StorePeriod
void StoreDisplayRange(CDatabase& db, int range);      // table2 row5

// The next receipt number: one more than the leading digits of the NO of the
// receipt saved last (highest id), or than the highest number the book has
// ever issued (receipt_counter) when that is higher, so that the numbers of
// deleted receipts are not issued again. At least seven digits ("0000001" in a
// new book).
QString NextReceiptNumber(CDatabase& db);

// Reads the unit prices of 电费, 水费 and 热水费 from price into the form
// (a missing 热水费 row is inserted with only items set; a missing row leaves
// the price as it was), then reruns OnPriceChanged for the three items.
void LoadUnitPrices(CDatabase& db, ReceiptForm& form);
// Writes one unit price into price (FormatUnitPrice of the text). The window
// calls it when a unit-price edit loses the focus, and only in the
// new-receipt mode: an opened receipt's prices never reach the price table.
void StoreUnitPrice(CDatabase& db, MeteredItem item, const QString& text);

// The refusal of a total before saving or printing: the message text for a
// zero (or empty) or negative total, empty when the total may be saved.
QString CheckTotal(const ReceiptForm& form);

// The issue date as a statement writes it: "%d-%.2d-%.2d %2d:%2d:%2d"
// (the database keeps it as "yyyy-mm-dd hh:mm:ss").
QString IssueDateText(const QDateTime& issueDate);
// The length of the charge period in whole days (end - start).
int PeriodDays(const ReceiptForm& form);

// Inserts the form as a new receipt: every column of the receipt's map but id.
// Amounts and readings are bound as exact decimal texts with two decimals,
// unit prices as FormatUnitPrice writes them; the columns' numeric affinity
// stores them as the numbers they write.
void InsertReceipt(CDatabase& db, const ReceiptForm& form);
// Writes the form back to the receipts whose NO is form.number (every column
// but id and NO); returns the number of rows changed.
int UpdateReceipt(CDatabase& db, const ReceiptForm& form);
// Saves the form as a new receipt in one write transaction: the receipt
// number is taken there (NextReceiptNumber, moved on past any number already
// stored), the receipt inserted, its number recorded as issued and issuer and
// payee stored as the next defaults. form.number receives the number used;
// the result is true when that is not the number the form showed, because
// another copy of the program saved a receipt meanwhile. Throws DbError, and
// then nothing of the receipt is stored.
bool SaveNewReceipt(CDatabase& db, ReceiptForm& form);
// The numbering and insert of SaveNewReceipt inside the caller's write
// transaction: the next free number goes into form.number (given back as it
// was when the insert fails), the receipt is inserted and its number recorded
// as issued. Throws DbError.
void InsertWithNextNumber(CDatabase& db, ReceiptForm& form);
// Writes an opened receipt back and stores issuer and payee, in one
// transaction; returns the number of receipts changed.
int SaveChangedReceipt(CDatabase& db, const ReceiptForm& form);
// "单号X已被另一处保存的收据使用，此收据已保存为单号Y。"
QString NumberTakenText(const QString& shown, const QString& saved);

// Opens a saved receipt: reads the first receipt whose NO is number into form
// (dates at 00:00:00; an empty or pre-1999 charge-period end becomes today) and
// sets its derived fields: amount in words, the used amounts. form.number is
// set in any case; when no receipt carries the number (deleted meanwhile) only
// the derived fields change besides it, and the result is false.
bool LoadReceipt(CDatabase& db, const QString& number, ReceiptForm& form, const QDate& today);
// Deletes every receipt carrying one of the numbers, in one transaction;
// returns the number of receipts deleted.
int DeleteReceipts(CDatabase& db, const QStringList& numbers);

// Receipt numbers are unique: adds the unique index to a database made before
// it existed. False when the file already holds receipts that share a number;
// those are left as they are and the numbers stay without the index.
bool EnsureUniqueReceiptNumbers(CDatabase& db);
// What the start-up says once about such a file.
QString DuplicateNumbersText();

// Issuer and payee become the defaults of the next receipt (USER_SET 1 set7, set8).
void StoreIssuerPayee(CDatabase& db, const QString& issuer, const QString& payee);

// Fills the form from the newest receipt (by issue date) of the address: rent,
// charges, issuer and payee; each meter's last reading from the this-month
// reading of the newest receipt that carries one for that meter (non-empty,
// non-zero), so a fee-only receipt does not break the chain; with no receipt
// those are cleared and the amounts set to "0.0". Then reruns the
// reading handlers for water, the third item and electricity. With two item
// rows the third item is left at zero (not taken over, not recomputed). The
// window calls it only in the new-receipt mode.
void LoadLastReadings(CDatabase& db, const QString& address, ReceiptForm& form);

// Message texts.
QString ZeroTotalText();     // "此次房租总金额为0，输入错误，请重新输入！"
QString NegativeTotalText(); // "此次房租总金额小于0，输入错误，请重新输入！"

} // namespace DeskStore
