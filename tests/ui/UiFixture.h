#pragma once
// A shown form to put controls on, and a modal seam that records what
// would have been shown and answers from a script.

#include <deque>
#include <memory>
#include <vector>

#include "ui/Dialogs.h"
#include "ui/Forms.h"

struct RecordingSeam : TModalSeam {
  std::vector<TMessageRequest> messages;
  std::vector<TOpenFileRequest> openRequests;
  std::deque<int> answers;                 // message box answers, mrOk when none left
  std::deque<UnicodeString> chosenFiles;   // "" cancels
  int ShowMessageBox(const TMessageRequest& request) override {
    messages.push_back(request);
    if (answers.empty()) return mrOk;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool OpenFile(TOpenFileRequest& request) override {
    openRequests.push_back(request);
    if (chosenFiles.empty() || chosenFiles.front().empty()) {
      if (!chosenFiles.empty()) chosenFiles.pop_front();
      return false;
    }
    request.FileName = chosenFiles.front();
    chosenFiles.pop_front();
    return true;
  }
  std::vector<UnicodeString> Texts() const {
    std::vector<UnicodeString> texts;
    for (const auto& m : messages) texts.push_back(m.Text);
    return texts;
  }
};

struct SeamScope {
  explicit SeamScope(TModalSeam* seam) : previous(SetModalSeam(seam)) {}
  ~SeamScope() { SetModalSeam(previous); }
  TModalSeam* previous;
};

struct FormFixture {
  FormFixture() : form(CreateForm<TForm>(nullptr)), scope(&seam) {
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 600, 400);
    form->Show();
  }
  std::unique_ptr<TForm, TFreeDeleter> form;
  RecordingSeam seam;
  SeamScope scope;
};
