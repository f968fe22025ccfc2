// The PC's screen scaled to the room it has: in whole device pixels per
// dot where one or more fit (integer steps of the device pixel ratio, so
// that every stroke stays as wide as its neighbours at any zoom), smoothly
// below that. The scale is worked out for the tallest mode (480 lines),
// and a 400-line screen sits in the middle of that box: a change of mode
// moves nothing.
"use strict";

const kFitWidthPx = 720;
const kFitHeightPx = 480;

// { scale, crisp }: CSS pixels per dot, and whether they are whole device
// pixels.
function FitScale(roomWidthPx, roomHeightPx, devicePixelRatio) {
  const fit = Math.min(roomWidthPx / kFitWidthPx, roomHeightPx / kFitHeightPx);
  const devicePixels = Math.floor(fit * devicePixelRatio + 1e-6);
  if (devicePixels >= 1) return { scale: devicePixels / devicePixelRatio, crisp: true };
  return { scale: Math.max(fit, 0.05), crisp: false };
}

// Sizes `frame` (the 480-line box) and `canvas` in it (showing a picture
// of widthPx by heightPx) to fit `stage`, and places the frame on whole
// device pixels.
function FitScreen(stage, frame, canvas, widthPx, heightPx) {
  const ratio = window.devicePixelRatio || 1;
  const { scale, crisp } = FitScale(stage.clientWidth, stage.clientHeight, ratio);
  const frameWidth = kFitWidthPx * scale;
  const frameHeight = kFitHeightPx * scale;
  const box = stage.getBoundingClientRect();
  const snap = (px) => Math.round(px * ratio) / ratio;
  frame.style.width = `${frameWidth}px`;
  frame.style.height = `${frameHeight}px`;
  frame.style.left = `${snap(box.left + (stage.clientWidth - frameWidth) / 2) - box.left}px`;
  frame.style.top = `${snap(box.top + (stage.clientHeight - frameHeight) / 2) - box.top}px`;
  canvas.style.width = `${widthPx * scale}px`;
  canvas.style.height = `${heightPx * scale}px`;
  canvas.style.top = `${(kFitHeightPx - heightPx) / 2 * scale}px`;
  canvas.classList.toggle("smooth", !crisp);
}
