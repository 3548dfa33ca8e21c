' Dates become host Dates whose fields are the instant's in the process's zone (Europe/Berlin
' here) and whose GMTOffset is that zone's offset at that instant: summer and winter dates, and
' instants on both sides of the change to summer time, each name the instant they came from.

' seconds since 1970, what it is in UTC
Var rows() As String = Array( _
  "1720000000 2024-07-03 09:46:40 UTC", _
  "1704067200 2024-01-01 00:00:00 UTC", _
  "1711846799 2024-03-31 00:59:59 UTC, the last second of winter time", _
  "1711846800 2024-03-31 01:00:00 UTC, the first of summer time", _
  "1729990800 2024-10-27 01:00:00 UTC, the first of winter time again", _
  "-86400 1969-12-31 00:00:00 UTC", _
  "1720000000.75 a fraction of a second past")
For Each row As String In rows
  Var seconds As String = NthField(row, " ", 1)
  Var d As Date = ProbeNewValue("date", seconds)
  Print d.SQLDateTime + " GMTOffset " + Str(d.GMTOffset) + "  (" + row + ")"
Next

Var d As Date = ProbeNewValue("date", "1720000000")
Print Str(d.Year) + " " + Str(d.Month) + " " + Str(d.Day) + " " + Str(d.Hour) + " " + _
    Str(d.Minute) + " " + Str(d.Second)
