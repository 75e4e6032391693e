#pragma once
// The keeper of a group of radio buttons: each standard radio button on it
// reports itself when chosen, so the window can ask which one is chosen.
class StandardRadioButton;

class ButtonManager {
public:
    virtual ~ButtonManager() = default;
    virtual void recordAsSelected(StandardRadioButton* button) = 0;
    // The button chosen last, or nullptr before the first choice.
    virtual StandardRadioButton* getSelectedButton() const = 0;
};
