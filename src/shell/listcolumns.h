#pragma once

// The columns of the three list boxes.

// mBox: the hidden columns tie a row to its message and to the member it is with.
namespace MailboxColumn {
enum : int {
    Marker, // "•" unread, "✔" answered, "◊" deleted
    Member, // the displayed member: a number, "» " and a number, or "SKEV"
    Date,   // local date and time; its tag is the creation time
    Preview,
    MessageId,  // hidden
    OtherParty, // hidden: the member number a reply goes to; "0" for an alert from SKEV
    Count
};
}

// memberResults.
namespace MemberColumn {
enum : int {
    Online, // "•" when online now, with the help tag "Online now"
    Number,
    Nick,
    Country,
    LastOnline, // its tag is the seconds of the last sign-in, 0 for never
    Count
};
}

// eventList: the hidden column is the event's place in the calendar reply, whatever order the rows are in.
namespace EventColumn {
enum : int { Title, Date, Position, Count };
}
