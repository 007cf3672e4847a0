// Measures what the main window does with the form library when a
// database opens: 125 item panels of labels, edits, memos, pictures and
// buttons built into seven scroll boxes of a shown form, then a pass that
// collapses and restores their heights, then freeing them. Prints times.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "ui/Button.h"
#include "ui/DBEdit.h"
#include "ui/DBImage.h"
#include "ui/Forms.h"
#include "ui/Label.h"
#include "ui/PageControl.h"
#include "ui/Panel.h"
#include "ui/ScrollBox.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

TPanel* ItemPanel(TForm* form, TScrollBox* box, int index) {
  auto* panel = new TPanel(form);
  panel->SetTop(10000);
  panel->SetAlign(alTop);
  panel->SetParent(box);
  panel->SetHeight(264);
  auto* label = new TLabel(form);
  label->SetParent(panel);
  label->SetBounds(200, 10, 0, 0);
  label->SetCaption(L"Inspección número " + std::to_wstring(index));
  auto* button = new TButton(form);
  button->SetParent(panel);
  button->SetBounds(200, 43, 75, 25);
  button->SetCaption(L"Foto");
  auto* path = new TDBEdit(form);
  path->SetParent(panel);
  path->SetBounds(200, 88, panel->Width() - 210, 21);
  path->SetAnchors(akLeft | akTop | akRight);
  auto* memo = new TDBMemo(form);
  memo->SetParent(panel);
  memo->SetBounds(200, 129, panel->Width() - 210, 264 - 10 - 129);
  memo->SetAnchors(AnchorsAll);
  auto* picture = new TDBImage(form);
  picture->SetParent(panel);
  picture->SetBounds(10, 10, 150, 150);
  return panel;
}

}  // namespace

int main() {
  std::unique_ptr<TForm, TFreeDeleter> form(CreateForm<TForm>(nullptr));
  form->SetClientWidth(672);
  form->SetClientHeight(511);
  auto* pages = new TPageControl(form.get());
  pages->SetParent(form.get());
  pages->SetAlign(alClient);
  std::vector<TScrollBox*> boxes;
  for (int i = 0; i < 7; ++i) {
    auto* sheet = new TTabSheet(form.get());
    sheet->SetPageControl(pages);
    sheet->SetCaption(L"Pestaña " + std::to_wstring(i + 1));
    auto* box = new TScrollBox(form.get());
    box->SetParent(sheet);
    box->SetAlign(alClient);
    boxes.push_back(box);
  }
  form->Show();

  // Rounds 1-2 lay out after every change; rounds 3-4 hold the scroll
  // boxes' layout back (DisableAlign) during each pass.
  for (int round = 0; round < 4; ++round) {
    const bool batched = round >= 2;
    auto hold = [&](bool on) {
      if (!batched) return;
      for (TScrollBox* box : boxes) on ? box->DisableAlign() : box->EnableAlign();
    };
    auto start = Clock::now();
    std::vector<TPanel*> panels;
    hold(true);
    for (int i = 0; i < 125; ++i) panels.push_back(ItemPanel(form.get(), boxes[static_cast<size_t>(i * 7 / 125)], i));
    hold(false);
    const double build = Ms(start);

    start = Clock::now();
    hold(true);
    for (TPanel* p : panels) p->SetHeight(0);
    for (size_t i = 0; i < panels.size(); i += 2) panels[i]->SetHeight(264);
    hold(false);
    const double visibility = Ms(start);

    start = Clock::now();
    for (TPanel* p : panels) p->Free();
    const double clear = Ms(start);
    std::printf("round %d (%s): build 125 panels (%d controls) %.1f ms, height pass %.1f ms, free %.1f ms\n",
                round + 1, batched ? "layout held" : "layout each change", 125 * 6, build, visibility, clear);
  }
  return 0;
}
