#pragma once
// The submenu "Select More/Fewer" of the Unit Action menu, fitted to the
// selected stack of infantry or tanks: one item "Select n" for each number
// from 1 to the stack's count, the number now selected checked, and Command
// with the digit for the first nine. Choosing item k selects k + 1 units of
// the stack (the main window's handler of "SplitOption").
//
// The items (the "SplitOption" array of the menu bar) only grow, to the
// largest stack fitted since the program started; a smaller stack hides
// the surplus. Each fit rewrites every item's caption and shortcut.
class MenuBar1;

class SplitStackMenuHeader {
public:
    // Fits the submenu to a stack of count units, numSelected of them
    // selected (0: none is checked).
    static void configure(MenuBar1& menus, int count, int numSelected);
    // How many items the submenu holds, shown or hidden.
    static int numItems(const MenuBar1& menus);
};
