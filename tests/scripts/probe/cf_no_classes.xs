' A host that knows neither the class of the type nor CFObjectZVK: nil, and the objects made on
' the way are released (the accounting at the end sees none left).

Print ProbeNewObject("CFUUID") Is Nil
Print ProbeNewObject("CFBag") Is Nil
