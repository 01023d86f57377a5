// The transcript as the page shows it: what the program wrote and what was
// entered, in blocks of finished lines and the open line the field stands
// on, the view kept at the newest line as a terminal's is, and the field as
// wide as what it holds.
'use strict';

Module.transcript_view = (() => {
  const transcript = document.getElementById('transcript');
  const open_line = document.getElementById('prompt');
  const screen = document.getElementById('screen');
  const field = document.getElementById('field');
  const again_button = document.getElementById('again');

  // Finished lines go in blocks, which the browser lays out only while they
  // are near the view, at a cost for each block in every frame. The lines
  // that may be in view go in small blocks, laid out quickly; those above
  // them, which a long paste scrolls past unseen, in large ones. A block
  // out of view takes the height its lines would, wrapped at the screen's
  // width, so that the scroll bar tells the length of the session; once
  // drawn, it keeps the height it had ('auto'), until the width changes.
  const lines_per_block = 32;
  const lines_per_large_block = 512;
  // The blocks stand in a box of their own before the open line: beside
  // it, as the open line's neighbours, each one added would have the
  // browser lay out all of them again.
  const finished_lines = document.createElement('div');
  transcript.insertBefore(finished_lines, open_line);
  // The width of the screen in characters, for the wrapping of lines not
  // yet drawn.
  let columns = 80;

  // The session's transcript: its pieces, in order, and the text after its
  // last line feed, which is the open line's.
  let pieces = [];
  let open_text = '';

  // What has been shown and not drawn yet. Text is drawn once per slice of
  // the program's work rather than per write, as each draw costs a layout,
  // and else in a task of its own: in a frame's callback it would make the
  // frame long.
  let undrawn = '';
  let draw_scheduled = false;
  const draw_turn = new MessageChannel();

  // A terminal follows new output while its view is at the newest line, and
  // leaves the view where it is while the person has scrolled away to read.
  // Following, the view's bottom edge is kept at the field's, so that as
  // much as fits of the output before it is in view too, also when blocks
  // take their drawn height.
  let following = true;
  // Where the page last put the view, following. A scroll that leaves it
  // there is the page's own and tells nothing of where the person looks;
  // judged by the field's place, it would stop the view following when a
  // block drawn taller than it was reckoned pushed the field out of view
  // before the scroll was told.
  let put_at = null;
  // While it does not, the place the person reads at: the character at the
  // view's top edge, and where it stood against it, taken at each scroll
  // and each change of the screen's size. A change of width wraps every
  // line anew, which would move it far off, within a block too; the view
  // is moved to keep it where it was.
  let reading = null;
  // The view's width when the columns were last measured: until they are
  // again, a scroll shows the new wrapping, not the place read.
  let measured_at = innerWidth;

  // A function that gives the first space in text at or after a place, or
  // text's length, for places asked in order: text is searched once past
  // each space found, so that a long run of text without one is read once,
  // not once for each row.
  function space_finder(text) {
    let found = -1;
    return (from) => {
      if (found < from) {
        found = text.indexOf(' ', from);
        if (found < 0) found = text.length;
      }
      return found;
    };
  }

  // The rows that the line from..to of text takes as the screen wraps it
  // (white-space: pre-wrap, overflow-wrap: anywhere), a row at a time: it
  // ends after the last space that fits, or, where no space does, within
  // the word. Spaces at a row's end stay on that row, however many.
  // next_space is text's space_finder.
  function rows_of(text, from, to, next_space) {
    let rows = 1;
    for (let start = from; to - start > columns; ++rows) {
      const last = start + columns;
      let next = next_space(start) <= last ? text.lastIndexOf(' ', last) + 1 : last;
      while (next < to && text.charCodeAt(next) === 0x20) ++next;
      if (next >= to) break;
      start = next;
    }
    return rows;
  }

  // The end of each line of text, which ends in a line feed, and the rows
  // it takes. The lines are found by their ends rather than split apart,
  // which would make a string of each.
  function lines_of(text) {
    const ends = [];
    const rows = [];
    const next_space = space_finder(text);
    for (let start = 0, end = text.indexOf('\n'); end >= 0; start = end + 1, end = text.indexOf('\n', start)) {
      ends.push(end);
      rows.push(rows_of(text, start, end, next_space));
    }
    return { ends, rows };
  }

  // A block of text, whole lines, that until it is drawn takes the height
  // of its lines' rows, rows[i] for the i-th.
  function new_block(text, rows) {
    const block = document.createElement('span');
    block.className = 'lines';
    block.style.containIntrinsicSize = `auto ${rows.reduce((sum, n) => sum + n, 0) * 1.4}em`;
    block.textContent = text;
    return block;
  }

  // Takes text that ends in a line feed.
  function line_blocks(text) {
    const { ends, rows } = lines_of(text);
    // Four views' worth of rows from the end go in small blocks: browsers
    // lay out blocks that are within a view or more of the view, too.
    const rows_in_view = innerHeight / (1.4 * parseFloat(getComputedStyle(transcript).fontSize));
    let small_from = ends.length;
    for (let counted = 0; small_from > 0 && counted < 4 * rows_in_view;) counted += rows[--small_from];
    const blocks = document.createDocumentFragment();
    const add = (from, to) => {
      blocks.append(new_block(text.slice(from === 0 ? 0 : ends[from - 1] + 1, ends[to - 1] + 1), rows.slice(from, to)));
    };
    for (let first = 0; first < small_from; first += lines_per_large_block) {
      add(first, Math.min(first + lines_per_large_block, small_from));
    }
    for (let first = small_from; first < ends.length; first += lines_per_block) {
      add(first, Math.min(first + lines_per_block, ends.length));
    }
    return blocks;
  }

  // The newest line's control: the field during the session, and Start
  // again, below it, once the session has ended, as set_ended() tells.
  let ended = false;
  function newest() {
    return ended ? again_button : field;
  }

  function in_view(box) {
    return box.bottom > 0 && box.top < innerHeight;
  }

  // The view's bottom edge goes to the newest line's control, up or down:
  // after a resize too, where the control may have been left high in it.
  function bring_newest_into_view() {
    const box = newest().getBoundingClientRect();
    if (box.height === 0) return;
    // Room for the focus ring, which stands 4 pixels off the field.
    window.scrollBy(0, box.bottom + 6 - innerHeight);
    put_at = scrollY;
  }

  // Whether the view follows, once the person may have scrolled: it does
  // while the newest line's control is in view.
  function see_if_following() {
    if (scrollY === put_at) return;
    put_at = null;
    following = in_view(newest().getBoundingClientRect());
  }

  // Draws what has been shown since the last draw.
  function draw() {
    draw_scheduled = false;
    if (undrawn === '') return;
    const text = undrawn;
    undrawn = '';
    // Whether the view follows is decided before the text moves the field:
    // the person may have scrolled since the last frame.
    see_if_following();
    const end = text.lastIndexOf('\n');
    if (end < 0) {
      open_text += text;
    } else {
      finished_lines.append(line_blocks(open_text + text.slice(0, end + 1)));
      open_text = text.slice(end + 1);
    }
    open_line.textContent = open_text;
    if (following) bring_newest_into_view();
  }

  // Adds text to the transcript, drawn in a task of its own unless draw()
  // comes first.
  function show(text) {
    if (text === '') return;
    pieces.push(text);
    undrawn += text;
    if (draw_scheduled) return;
    draw_scheduled = true;
    draw_turn.port2.postMessage(0);
  }

  // The whole transcript, drawn or not.
  function full_text() {
    return pieces.join('');
  }

  // Empties the transcript for a new session.
  function reset() {
    finished_lines.replaceChildren();
    open_line.textContent = '';
    pieces = [];
    undrawn = '';
    open_text = '';
  }

  // Tells whether the session has ended, which brings Start again into
  // view, while the view follows.
  function set_ended(now_ended) {
    ended = now_ended;
    if (following) bring_newest_into_view();
  }

  // The transcript is marked busy from the moment the program has input to
  // work on until it waits for more, as it is being changed meanwhile.
  function set_busy(busy) {
    transcript.setAttribute('aria-busy', String(busy));
  }

  // The field is as wide as what it holds, and no narrower than 16
  // characters, up to the screen's width.
  function fit_field() {
    field.style.width = `${Math.max(16, [...field.value].length + 1)}ch`;
  }

  // The characters a row of the screen holds, or columns as they were when
  // the screen is not laid out. The probe stands beside the transcript, not
  // in it, where a screen reader would tell it, and on one row out of the
  // flow: wrapped, on a screen narrower than it, it would measure the
  // screen.
  function measure_columns() {
    const probe = document.createElement('span');
    probe.setAttribute('aria-hidden', 'true');
    probe.style.position = 'absolute';
    probe.style.whiteSpace = 'pre';
    probe.textContent = '0'.repeat(100);
    screen.append(probe);
    const column_width = probe.getBoundingClientRect().width / 100;
    probe.remove();
    if (column_width <= 0) return columns;
    const style = getComputedStyle(screen);
    const width = screen.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    return Math.max(1, Math.floor(width / column_width));
  }

  // The box of a place read: a character of a block's text, or the block
  // where the browser has not laid it out yet and gives its text no box
  // (WebKit).
  function box_of(place) {
    if (place.offset === null) return place.block.getBoundingClientRect();
    const range = document.createRange();
    range.setStart(place.block.firstChild, place.offset);
    range.setEnd(place.block.firstChild, place.offset + 1);
    return range.getBoundingClientRect();
  }

  // Of count things that stand in order down the page, the first whose box
  // (box(i) for the i-th) reaches below the view's top edge, or count if
  // none does: found by halving.
  function first_below_top(count, box) {
    let first = 0;
    for (let past = count; first < past;) {
      const middle = Math.floor((first + past) / 2);
      if (box(middle).bottom > 0) past = middle;
      else first = middle + 1;
    }
    return first;
  }

  // The place read at the view's top edge: the first character of the
  // finished lines whose box reaches into the view, or null where none
  // does.
  function place_at_top() {
    const blocks = finished_lines.children;
    const first = first_below_top(blocks.length, (i) => blocks[i].getBoundingClientRect());
    if (first === blocks.length) return null;
    const block = blocks[first];
    let offset = null;
    if (box_of({ block, offset: 0 }).height > 0) {
      offset = first_below_top(block.firstChild.length - 1, (i) => box_of({ block, offset: i }));
    }
    const place = { block, offset };
    place.top = box_of(place).top;
    return place;
  }

  // Takes note of the place read, but not while the lines are wrapped at a
  // new width that the columns have not been measured at.
  function note_place() {
    if (following) reading = null;
    else if (innerWidth === measured_at) reading = place_at_top();
  }

  // The view goes back to the place read, where it stood.
  function keep_reading_in_view() {
    if (reading === null || !reading.block.isConnected) return;
    window.scrollBy(0, box_of(reading).top - reading.top);
  }

  // Where the view is kept as the screen's width changes: at the newest
  // line while it follows, else at the place read.
  function keep_place() {
    if (following) bring_newest_into_view();
    else keep_reading_in_view();
  }

  // After the screen's width has changed, the blocks out of view take the
  // height of their lines at the new width. Each is made anew, as an
  // undrawn block keeps the height it had when last drawn, at the old
  // width; those in view are drawn at the new one. A browser draws some
  // blocks near the view too, but how near differs (WebKit's reach is
  // short), so none is left to it. The view is put in its place first, and
  // again after, for a block left as it was and then moved out of view
  // before it is drawn would keep its old height. The boxes are all read
  // before any block is replaced, so that the page is laid out once.
  function estimate_again() {
    keep_place();
    const far = [...finished_lines.children].filter((block) => !in_view(block.getBoundingClientRect()));
    for (const block of far) {
      const text = block.textContent;
      block.replaceWith(new_block(text, lines_of(text).rows));
    }
    keep_place();
  }

  draw_turn.port1.onmessage = draw;
  addEventListener('scroll', () => {
    see_if_following();
    note_place();
  }, { passive: true });
  // The view's own size changes, as at a zoom or a turn of a phone, move
  // nothing the screen observer sees when only the height changes, and
  // Chromium's observer comes too late to bring the newest line back.
  addEventListener('resize', () => {
    if (following) bring_newest_into_view();
  });
  // The screen's height changes with each draw, its width only at a resize
  // or a zoom: the columns are measured again then.
  let screen_width = 0;
  new ResizeObserver((entries) => {
    const width = entries[entries.length - 1].contentRect.width;
    if (width !== screen_width) {
      screen_width = width;
      const measured = measure_columns();
      measured_at = innerWidth;
      if (measured !== columns) {
        columns = measured;
        estimate_again();
      }
    }
    if (following) bring_newest_into_view();
    // Blocks drawn as they come into view take their height, which moves
    // what is at the top without a scroll.
    note_place();
  }).observe(screen);
  field.addEventListener('input', fit_field);
  columns = measure_columns();

  return { show, draw, full_text, reset, set_ended, set_busy, fit_field };
})();
