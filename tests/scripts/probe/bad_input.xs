' Nil at every entry: what the probe cannot make reaches the converter as nil, which gives nil;
' nil and values with no Cocoa object give nil back, and no description.

Print ProbeNewObject("NoSuchClass") Is Nil
Print ProbeNewObject("") Is Nil
Print ProbeNewValue("", "") Is Nil
Print ProbeNewValue("date", "not a number") Is Nil
Print ProbeNewValue("number:i", "12abc") Is Nil
Print ProbeNewValue("insets", "{1, 2, 3}") Is Nil
Print ProbeRoundTrip(Nil) Is Nil
Print "[" + ProbeDescription(Nil) + "]"
