// The engine's half of the on-screen keyboard: one native record per script keyboard (its type,
// text and flags) and the internal calls of KovraEngine.TouchScreenKeyboard, which forward to the
// shell's keyboard delegate. Creating a keyboard asks for it to be shown; the shell shows it at its
// next repaint. Main thread only.
#pragma once

// The record the script constructor passes by reference: six 32-bit fields in this order.
struct TouchScreenKeyboardArguments
{
    unsigned keyboardType;
    unsigned autocorrection;
    unsigned multiline;
    unsigned secure;
    unsigned alert;
    int characterLimit;
};

// The shell's repaint: shows the keyboard when a show was asked for since the last repaint.
void PerformDeferredKeyboardActions();
bool IsKeyboardShowRequested();
// A scene load takes the focus from the keyboard's text input.
void HideKeyboardInput();

// Registers the native halves of KovraEngine.TouchScreenKeyboard.
void RegisterTouchScreenKeyboardBindings();
